// Shared facts of the generated car models: body families and their lamp positions.
#pragma once

namespace gen {

constexpr int kCarModels = 17;   // base/cars/0 .. 16; 15 and 16 are police cars
constexpr int kCarFamilies = 5;  // the game's lamp layouts 0..4

struct CarLamps {
    float position[4][3];  // head, tail, brake, reverse; +z side, car frame
};

// Family (= lamp layout) of a car model, as the glow drawing groups them.
int CarFamily(int model);
const CarLamps& FamilyLamps(int family);

}  // namespace gen
