// The physics layer: the rigid-body services the race simulation uses, implemented on Bullet.
// Bullet types never leave this layer.
#pragma once
