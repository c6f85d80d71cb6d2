// The glowing columns at the player's next checkpoint, and the eye-facing quad of the car lamp glows.
// Main thread only, inside the race frame; markerCheckpoint and markerFade live in assets/scene.h.
#pragma once

constexpr float kMarkerFadeStep = 0.01f;     // per hundredth of a second of frame step
constexpr float kMarkerFadeEnd = -3.0f;      // the columns move once the fade reaches this
constexpr float kMarkerSideDistance = 11.0f; // metres either side of the checkpoint
constexpr float kMarkerDrop = 1.15f;         // metres below the route point

// The fade of one frame: while the player's next checkpoint differs from markerCheckpoint the
// columns fade by 0.01 per unit of step; at -3 they stand at nextCheckpoint at full brightness.
void AdvanceCheckpointMarkers(int nextCheckpoint, float step);

// Where the two columns stand: 11 m either side of route point markerCheckpoint, across the route's
// direction towards the following point (point 0 after the last), lowered by 1.15 m.
void CheckpointMarkerPositions(float left[3], float right[3]);

// Fades, moves and draws the smoke and fire columns; reads renderFrameStep, cameraEye and the
// player's next checkpoint. Leaves colour white, blending off, depth test, culling and depth writes on.
void DrawCheckpointMarkers();

// The corners of the quad DrawOrientedQuad draws, in its order: centre + half*r, centre - half*u,
// centre - half*r, centre + half*u, with n = unit(eye - centre), r = n x (0, 1, 0), u = n x r and
// per-axis products. An eye straight above the centre gives r = 0: a degenerate quad.
void OrientedQuadCorners(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
                         float halfX, float halfY, float halfZ, double corners[4][3]);
// One GL_QUADS quad at those corners with texture coordinates (0,0), (1,0), (1,1), (0,1); the caller
// binds the texture and sets colour and blending.
void DrawOrientedQuad(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float halfX,
                      float halfY, float halfZ);
