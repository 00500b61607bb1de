// The page's run of the game: the browser backend owns the loop, the canvas size comes
// from the page (portrait on a phone, a portrait column on a laptop).
#include <iostream>
#include <string>

#include "app/app.h"
#include "engine/platform/web/web_platform.h"

int RunWindowed(const AppOptions&) {
    WebPlatform::Config config;
    std::string error;
    if (!WebPlatform::Run(config, nullptr, error)) {
        std::cerr << "giantfall: " << error << "\n";
        return 1;
    }
    return 0;
}
