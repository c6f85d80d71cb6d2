// The physics layer on Bullet.
#include "physics/physics.h"
