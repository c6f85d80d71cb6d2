// Camera-facing quads standing on one corner: smoke puffs, light halos, police flashers, lamp glows.
// Main thread, inside a race frame's GL batches.
#pragma once

// The four corners of a quad at (px, py, pz) seen from the eye (ex, ey, ez), half size s, with their
// texture coordinates, inside a GL_QUADS batch the caller has begun. Computed in double precision;
// a quad seen from straight above collapses to nothing.
void EmitBillboardQuad(float ex, float ey, float ez, float px, float py, float pz, float s);

// The corners EmitBillboardQuad emits, in its order, without GL: corners[i] = (x, y, z).
void BillboardQuadCorners(float ex, float ey, float ez, float px, float py, float pz, float s,
                          double corners[4][3]);

// The same quad in its own GL_QUADS begin and end.
void DrawBillboardQuad(float ex, float ey, float ez, float px, float py, float pz, float s);

// Quads with one half size per axis: DrawOrientedQuad and OrientedQuadCorners in render/markers.h.
