#pragma once
// The GL API the renderer is written against, from the one header each platform has for it:
// libepoxy (desktop OpenGL 3.3 core, or ES 3.0 through EGL) on the desktop, the browser's
// WebGL 2 as OpenGL ES 3.0 in the WebAssembly build. Render files include this, never a GL
// header of their own.
//
// The ES path draws what both APIs have. Two names only desktop GL defines appear in calls
// the renderer makes for the desktop flavour alone (GlslFlavor::Desktop330); the ES header
// gets their values so that those lines still compile, and the ES flavour never reaches them.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#ifndef GL_FRAMEBUFFER_SRGB
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#endif
#ifndef GL_BACK_LEFT
#define GL_BACK_LEFT 0x0402
#endif
#else
#include <epoxy/gl.h>
#endif
