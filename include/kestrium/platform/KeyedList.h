// The runtime's ordered keyed list: members kept in the order they were added, reached by a
// 1-based position or by a text key that compares without regard to case. The catalogue's
// indexes, the type cache, the font table and the repository collections are such lists.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrium {

template <class T>
class KESTRIUM_API KeyedList {
public:
    struct Entry {
        std::string key;  // as given; "" for a member added without a key
        T value;
    };

    size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Adds at the end; a key already present (in any case) raises the runtime's error 457.
    void add(T value, std::string_view key = {}) {
        if (!key.empty()) {
            auto folded = text::upper(key);
            if (index_.count(folded)) raiseRuntime(RuntimeError::DuplicateKey, std::string(key));
            index_.emplace(std::move(folded), entries_.size());
        }
        entries_.push_back(Entry{std::string(key), std::move(value)});
    }

    bool contains(std::string_view key) const { return index_.count(text::upper(key)) != 0; }

    // Pointer to the member under the key, or nullptr.
    T* find(std::string_view key) {
        auto found = index_.find(text::upper(key));
        return found == index_.end() ? nullptr : &entries_[found->second].value;
    }
    const T* find(std::string_view key) const { return const_cast<KeyedList*>(this)->find(key); }

    // 1-based position of the key, 0 when absent.
    size_t positionOf(std::string_view key) const {
        auto found = index_.find(text::upper(key));
        return found == index_.end() ? 0 : found->second + 1;
    }

    // By position 1..count (else error 9) or by key (else error 5), as the runtime answers.
    T& item(size_t position) { return entries_.at(checkedIndex(position)).value; }
    const T& item(size_t position) const { return entries_.at(checkedIndex(position)).value; }
    T& item(std::string_view key) {
        T* value = find(key);
        if (!value) raiseRuntime(RuntimeError::InvalidArgument, std::string(key));
        return *value;
    }
    const T& item(std::string_view key) const { return const_cast<KeyedList*>(this)->item(key); }
    const std::string& keyAt(size_t position) const { return entries_.at(checkedIndex(position)).key; }

    void remove(size_t position) {
        size_t index = checkedIndex(position);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
        rebuildIndex();
    }
    void remove(std::string_view key) {
        size_t position = positionOf(key);
        if (position == 0) raiseRuntime(RuntimeError::InvalidArgument, std::string(key));
        remove(position);
    }
    void clear() {
        entries_.clear();
        index_.clear();
    }

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    size_t checkedIndex(size_t position) const {
        if (position < 1 || position > entries_.size()) raiseRuntime(RuntimeError::SubscriptOutOfRange);
        return position - 1;
    }
    void rebuildIndex() {
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i)
            if (!entries_[i].key.empty()) index_.emplace(text::upper(entries_[i].key), i);
    }

    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace kestrium
