#pragma once
// The core facility's start-up: the component types every program has (Transform). The
// facilities above core hand their Reset() to Engine::FirstInstall from their Install(), so
// Engine::Reset() resets them all; core::Reset() is the core part of it (scenes, time, the
// device clock).
namespace core {
void Install();
void Reset();
}  // namespace core
