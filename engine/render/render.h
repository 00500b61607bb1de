#pragma once
// The render facility in one include. What a game programmer uses:
//   Camera          camera.h     view, field of view, screen points and rays, Camera::main()
//   Light,          lighting.h   one directional light; ambient sky/ground colours and fog
//   RenderSettings
//   MeshRenderer,   renderers.h  meshes with per-renderer Materials (colour changeable at run
//   SkinnedMeshRenderer,         time); static ones merge into one batch, repeated meshes
//   SpriteRenderer,              draw instanced; bones drive skinned meshes on the GPU;
//   LineRenderer, BlobShadow     sprites face the camera or lie in their plane; two-point lines
//   ParticleSystem  particles.h  bursts and streams, Play/Stop/isPlaying
//   Mesh, Primitives mesh.h      vertex-coloured flat-shaded meshes and low-poly primitives
//   MeshFromData,   model.h      models made by the generators (engine/anim's ModelData)
//   SpawnModel
//   Renderer        renderer.h   draws a scene and the UI's draw list; screenshots
//   Image2D, Sprite image.h      pictures on the CPU, PNG files
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/lighting.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/model.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
