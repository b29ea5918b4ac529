/*
 * Holds the process-wide registry and closes its entries one by one.
 */
#include "core/registry.h"

Registry &Registry::instance()
{
    static Registry r;
    return r;
}

void Registry::clear()
{
    // Closes entries from the last map key backwards, each unlinked before onClose.
    while (!m_items.empty()) {
        auto it = std::prev(m_items.end());
        std::unique_ptr<HolderBase> h = std::move(it->second);
        m_items.erase(it);
        h->close();
    }
}
