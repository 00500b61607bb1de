// The preference store in the browser. SQLite writes its files into the page's memory;
// the folder they live in is mounted on IndexedDB (IDBFS), which only persists when the
// page asks it to copy. Every committed write is therefore followed by a copy request, so
// a write survives a reload or a closed tab just as it survives a killed process on the
// desktop.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "engine/core/content_cache.h"
#include "engine/core/registry.h"
#include "engine/platform/web/web_platform.h"
#include "engine/prefs/prefs.h"

namespace {

// The build's hash written into the page by tools/web/stage.js ("" when the page has none).
// clang-format off
EM_JS(char*, gf_page_build_js, (), {
    var b = (typeof GF_BUILD === 'string' && GF_BUILD.charAt(0) !== '@') ? GF_BUILD : '';
    var n = lengthBytesUTF8(b) + 1;
    var p = _malloc(n);
    stringToUTF8(b, p, n);
    return p;
});
// clang-format on
std::string gf_page_build() {
    char* p = gf_page_build_js();
    std::string s = p ? p : "";
    std::free(p);
    return s;
}

// At start-up, before the store is opened and the first content is loaded: each write of
// the store or of the cache of derived content (synthesised sounds, in /persist/cache) is
// copied to the browser's storage.
void installImpl() {
    PlayerPrefs::SetWriteHook(WebPlatform::RequestStoreSync);
    ContentCache::SetOnWrite(WebPlatform::RequestStoreSync);
    // What the game derives from its own code (the UI's pictures, the baked font) is kept
    // under the build's hash, which the page carries (index.html; none on a page without it).
    std::string build = gf_page_build();
    if (!build.empty()) ContentCache::SetProgramKey(ContentCache::Hash(build.data(), build.size()));
    // Those two are drawn when the page is built and come in its package (cmake/web_app.cmake),
    // so a first visit only reads them.
    ContentCache::SetShippedFolder("/made");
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
