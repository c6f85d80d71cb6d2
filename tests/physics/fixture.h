// Shared set-up for the physics layer's tests: a simulator with the race's materials and a flat terrain.
#pragma once

#include <vector>

#include "physics/physics.h"

// A square grid of size x size metres at height y, cells of 'cell' metres. clockwise winds its triangles
// so that their normals face down.
inline void MakeFlatTerrain(neSimulator* sim, float size, float cell, float y, bool clockwise = false) {
  int n = (int)(size / cell);
  std::vector<neV3> vertices;
  std::vector<neTriangle> triangles;
  for (int i = 0; i <= n; i++)
    for (int j = 0; j <= n; j++) vertices.push_back(MakeV3(-size / 2 + i * cell, y, -size / 2 + j * cell));
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      int a = i * (n + 1) + j, b = a + n + 1, c = a + 1, d = b + 1;
      neTriangle t1, t2;
      // (a, c, b) has its normal up when x grows with i and z with j.
      t1.indices[0] = a; t1.indices[1] = clockwise ? b : c; t1.indices[2] = clockwise ? c : b;
      t2.indices[0] = c; t2.indices[1] = clockwise ? b : d; t2.indices[2] = clockwise ? d : b;
      triangles.push_back(t1);
      triangles.push_back(t2);
    }
  neTriangleMesh mesh;
  mesh.vertices = vertices.data();
  mesh.vertexCount = (int32_t)vertices.size();
  mesh.triangles = triangles.data();
  mesh.triangleCount = (int32_t)triangles.size();
  sim->SetTerrainMesh(&mesh);
}

inline neSimulator* MakeRaceSimulator() {
  neSimulatorSizeInfo info;
  neV3 gravity = MakeV3(0.0f, -9.81f, 0.0f);
  neSimulator* sim = neSimulator::CreateSimulator(info, nullptr, &gravity);
  sim->SetMaterial(0, 0.8f, 0.25f);
  sim->SetMaterial(1, 0.25f, 0.1f);
  sim->SetMaterial(2, 0.2f, 0.85f);
  sim->SetMaterial(3, 0.0f, 0.1f);
  return sim;
}

// One box body of full size 'size' and mass m with the library's box inertia, at pos.
inline neRigidBody* MakeBox(neSimulator* sim, neV3 size, float mass, neV3 pos, int32_t material = 1) {
  neRigidBody* body = sim->CreateRigidBody();
  neGeometry* g = body->AddGeometry();
  g->SetBoxSize(size);
  g->SetMaterialIndex(material);
  body->UpdateBoundingInfo();
  body->SetInertiaTensor(neBoxInertiaTensor(size, mass));
  body->SetMass(mass);
  body->SetPos(pos);
  return body;
}

// Calls a function on every controller call and counts them.
struct CountingController : neRigidBodyControllerCallback {
  int calls = 0;
  float lastStep = 0.0f;
  neV3 force;
  void RigidBodyControllerCallback(neRigidBodyController* controller, float timeStep) override {
    calls++;
    lastStep = timeStep;
    controller->SetControllerForce(force);
  }
};
