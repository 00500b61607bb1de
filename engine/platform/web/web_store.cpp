// The preference store in the browser. SQLite writes its files into the page's memory;
// the folder they live in is mounted on IndexedDB (IDBFS), which only persists when the
// page asks it to copy. Every committed write is therefore followed by a copy request, so
// a write survives a reload or a closed tab just as it survives a killed process on the
// desktop.
#include <emscripten.h>

#include "engine/core/content_cache.h"
#include "engine/core/registry.h"
#include "engine/platform/web/web_platform.h"
#include "engine/prefs/prefs.h"

namespace {

// At start-up, before the store is opened and the first content is loaded: each write of
// the store or of the cache of derived content (synthesised sounds, in /persist/cache) is
// copied to the browser's storage.
void installImpl() {
    PlayerPrefs::SetWriteHook(WebPlatform::RequestStoreSync);
    ContentCache::SetOnWrite(WebPlatform::RequestStoreSync);
}

}  // namespace

GF_INSTALL(WebStore) { installImpl(); }

void WebPlatform::RequestStoreSync() {
    // clang-format off
    EM_ASM({ if (Module.gfSyncStore) Module.gfSyncStore(); });
    // clang-format on
}

// The page's view of the store (window.giantfall.store): what a player's browser holds.
extern "C" EMSCRIPTEN_KEEPALIVE int gf_web_store_get_int(const char* key, int fallback) {
    return PlayerPrefs::GetInt(key, fallback);
}
extern "C" EMSCRIPTEN_KEEPALIVE void gf_web_store_set_int(const char* key, int value) {
    PlayerPrefs::SetInt(key, value);
}
extern "C" EMSCRIPTEN_KEEPALIVE int gf_web_store_has(const char* key) { return PlayerPrefs::HasKey(key) ? 1 : 0; }
extern "C" EMSCRIPTEN_KEEPALIVE float gf_web_store_get_float(const char* key) { return PlayerPrefs::GetFloat(key); }
