/*
 * Sorts one window event through ordered checks where the first match wins: quit, size and focus,
 * F11, a notice that is up, Escape, then game input.
 */
#include "engine/platform/sdl/window_keys.h"

#include "engine/platform/notice_screen.h"

WindowAction RouteWindowEvent(const PlatformEvent& e, bool inLevel) {
    switch (e.type) {
        case PlatformEvent::Quit:
            return WindowAction::Quit;
        // Settled before the notice check, so the game still hears of these while a notice is up.
        case PlatformEvent::Resized:
        case PlatformEvent::FocusLost:
        case PlatformEvent::FocusGained:
            return WindowAction::Game;
        default:
            break;
    }
    const bool keyDown = e.type == PlatformEvent::KeyDown;
    // Only the press is taken; the F11 release falls through to the checks below.
    if (keyDown && e.key == "F11") return WindowAction::Fullscreen;
    if (NoticeScreen::shown()) {
        // Over a notice the presses are its own: a button on release, nothing reaches the game.
        if (keyDown && e.key == "Escape") return WindowAction::Quit;
        if (e.type != PlatformEvent::PointerUp) return WindowAction::None;
        switch (NoticeScreen::Press(e.x, e.y)) {
            case NoticeScreen::Action::Quit:
                return WindowAction::Quit;
            case NoticeScreen::Action::Resume:
                return WindowAction::Resume;
            case NoticeScreen::Action::None:
                return WindowAction::None;
        }
    }
    // Reached only with no notice up, where Escape would quit even in a level.
    if (keyDown && e.key == "Escape") return inLevel ? WindowAction::Pause : WindowAction::Quit;
    return WindowAction::Game;
}
