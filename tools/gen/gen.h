// The data generator's parts: each writes its share of base/ under the given root folder.
#pragma once

#include <string>

namespace gen {

// Each returns false (after printing the file) when a file could not be written.
bool GenerateTextures(const std::string& base);  // the 61 numbered TGA and 51 BMP textures
bool GenerateFonts(const std::string& base);     // glyph sheets tex00/tex03 and font1.ini/font2.ini
bool GenerateSounds(const std::string& base);    // sound set and music
bool GenerateSmallFiles(const std::string& base);  // optica.ini, effects, menu.inf, career.inf
bool GenerateVehicles(const std::string& base);  // race cars, wheel support, traffic cars
bool GenerateProps(const std::string& base);     // the 38 prop part models
bool GenerateGarage(const std::string& base);    // the showroom
bool GenerateWorld(const std::string& base);     // city layers, physics mesh, lamps, qt.qt, routes, objects

// Reports a failed write and returns false.
bool Fail(const std::string& path);

}  // namespace gen
