#pragma once
// The platform facility's start-up. Install() once per program, before the first frame (AppInit
// names it in order); it also hands Reset() to Engine::Reset. Reset() puts the facility back
// to the state right after Install().
namespace platform {
void Install();
void Reset();
}  // namespace platform
