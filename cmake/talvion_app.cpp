// libtalvion_app is assembled from the per-area libraries of app/.
