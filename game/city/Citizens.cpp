#include "game/city/Citizens.h"

#include <algorithm>

#include "engine/assets/fields.h"
#include "engine/prefs/prefs.h"

GF_COMPONENT(Citizens);
GF_FIELDS(Citizens, citizens);
GF_OPERATION(Citizens, Populate);

void Citizens::Populate() {
    citizens.clear();
    for (Transform* child : transform()->children()) citizens.emplace_back(child);
    for (auto& c : citizens)
        if (Transform* t = c.get()) t->gameObject()->SetActive(false);
    int n = std::min(PlayerPrefs::GetInt("citizens"), (int)citizens.size());
    for (int i = 0; i < n; ++i)
        if (Transform* t = citizens[(size_t)i].get()) t->gameObject()->SetActive(true);
}

int Citizens::shown() const {
    int n = 0;
    for (auto& c : citizens)
        if (Transform* t = c.get()) n += t->gameObject()->activeSelf() ? 1 : 0;
    return n;
}
