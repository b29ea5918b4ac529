#pragma once
#include <QString>

// Folders the application writes to. When TALVION_HOME is set it is the root of
// all of them, so two installations can run side by side without sharing state.
class AppPaths {
public:
    static QString home();          // TALVION_HOME, or empty
    static QString profile();       // a short name for this installation ("default" without TALVION_HOME)
    static QString dataDir();       // key-value store, fallback secret store, recent state
    static QString supportDir();    // application support: logs live below it
    static QString logsDir();       // supportDir() + "/logs"
    static QString documentsDir();  // user-visible documents (screenshots, received files)
    static QString tempDir();
    // Creates the folder (with parents) and returns it; empty on failure.
    static QString ensure(const QString &dir);
};
