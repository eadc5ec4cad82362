#pragma once

#include <QList>
#include <algorithm>
#include <optional>
#include <utility>

namespace mesavo {

// A small map that keeps its keys in insertion order, as the stored JSON objects do (additions of a line,
// prices per pizza size, totals per payment method). Lookups are linear: these maps hold a handful of keys.
template <typename K, typename V>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    using const_iterator = typename QList<value_type>::const_iterator;
    using iterator = typename QList<value_type>::iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> entries)
    {
        for (const auto& e : entries)
            insert(e.first, e.second);
    }

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(const K& key) const { return indexOf(key) >= 0; }

    // Replacing a value keeps the key where it was.
    void insert(const K& key, const V& value)
    {
        const qsizetype i = indexOf(key);
        if (i >= 0)
            m_entries[i].second = value;
        else
            m_entries.append({key, value});
    }
    bool remove(const K& key)
    {
        const qsizetype i = indexOf(key);
        if (i < 0)
            return false;
        m_entries.removeAt(i);
        return true;
    }
    void clear() { m_entries.clear(); }

    V value(const K& key, const V& fallback = V()) const
    {
        const qsizetype i = indexOf(key);
        return i >= 0 ? m_entries[i].second : fallback;
    }
    std::optional<V> find(const K& key) const
    {
        const qsizetype i = indexOf(key);
        if (i < 0)
            return std::nullopt;
        return m_entries[i].second;
    }
    V& operator[](const K& key)
    {
        const qsizetype i = indexOf(key);
        if (i >= 0)
            return m_entries[i].second;
        m_entries.append({key, V()});
        return m_entries.back().second;
    }

    QList<K> keys() const
    {
        QList<K> out;
        out.reserve(m_entries.size());
        for (const auto& e : m_entries)
            out.append(e.first);
        return out;
    }

    const_iterator begin() const { return m_entries.cbegin(); }
    const_iterator end() const { return m_entries.cend(); }
    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }

    bool operator==(const OrderedMap& other) const { return m_entries == other.m_entries; }

private:
    qsizetype indexOf(const K& key) const
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].first == key)
                return i;
        }
        return -1;
    }

    QList<value_type> m_entries;
};

} // namespace mesavo
