#pragma once
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <utility>

// The service registry: owns controllers and services keyed by type and an
// optional tag (a peer ID, "connectScreen", ...). `put` runs the object's
// onInit() and `remove` its onClose() when the type has them.
class Registry {
public:
    static Registry &instance();

    template<class T>
    T *find(const QString &tag = {}) const
    {
        auto it = m_items.find(Key{std::type_index(typeid(T)), tag});
        return it == m_items.end() ? nullptr : static_cast<T *>(it->second->get());
    }

    template<class T>
    T *put(std::unique_ptr<T> obj, const QString &tag = {})
    {
        T *raw = obj.get();
        remove<T>(tag);
        m_items[Key{std::type_index(typeid(T)), tag}] = std::make_unique<Holder<T>>(std::move(obj));
        if constexpr (requires(T &t) { t.onInit(); })
            raw->onInit();
        return raw;
    }

    // find, else create with `make` and register.
    template<class T, class Make>
    T *findOrPut(const QString &tag, Make &&make)
    {
        if (T *t = find<T>(tag))
            return t;
        return put<T>(make(), tag);
    }

    template<class T>
    bool remove(const QString &tag = {})
    {
        auto it = m_items.find(Key{std::type_index(typeid(T)), tag});
        if (it == m_items.end())
            return false;
        std::unique_ptr<HolderBase> h = std::move(it->second);
        m_items.erase(it);
        h->close();
        return true;
    }

    // Closes and drops everything (end of process, tests).
    void clear();

private:
    struct HolderBase {
        virtual ~HolderBase() = default;
        virtual void *get() = 0;
        virtual void close() = 0;
    };
    template<class T>
    struct Holder : HolderBase {
        explicit Holder(std::unique_ptr<T> o) : obj(std::move(o)) {}
        void *get() override { return obj.get(); }
        void close() override
        {
            if constexpr (requires(T &t) { t.onClose(); })
                obj->onClose();
        }
        std::unique_ptr<T> obj;
    };
    using Key = std::pair<std::type_index, QString>;
    std::map<Key, std::unique_ptr<HolderBase>> m_items;
};
