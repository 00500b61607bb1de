#pragma once
// Lets blob shadows find the solid ground below them with a physics ray cast.
void InstallPhysicsGroundProbe();
