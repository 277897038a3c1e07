/*
 * Keeps a name-to-function table that registrations fill and lookups read.
 */
#include "gallery_states.h"

#include <map>

namespace nuv::gallery {

namespace {

// Local to the function so that it exists whenever a Registration in another source file runs
// first.
std::map<QString, Show>& table() {
    static std::map<QString, Show> states;
    return states;
}

}  // namespace

Registration::Registration(const char* name, Show show) { table()[QString::fromLatin1(name)] = std::move(show); }

const Show* find(const QString& name) {
    const auto it = table().find(name);
    return it == table().end() ? nullptr : &it->second;
}

QStringList names() {
    QStringList out;
    for (const auto& [name, show] : table()) out.append(name);
    return out;
}

}  // namespace nuv::gallery
