// The drums and the episode list with their arrows and select actions. Being built.
#include "frontend/frontend_local.h"
#include "frontend/screens.h"

float carouselAngle = 0.0f;
float carouselWobble = 0.0f;
int32_t episodeIndex = 0;
float episodeListAngle = 0.0f;

void RunCarouselMenu(int32_t, int32_t) {}
void RunRaceCarousel(int32_t, int32_t) {}
void RunChaseCarousel(int32_t, int32_t) {}
void RunEpisodeList(int32_t, int32_t) {}
void DrawCarouselArrows(bool, int32_t, int32_t, int32_t) {}
void DrawListArrows(bool, int32_t, int32_t, int32_t) {}
