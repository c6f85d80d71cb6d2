// Career menu, new-career question, name entry, garage hub and race information. Being built.
#include "frontend/frontend_local.h"

void RunCareerScreen() {}
void RunNewCareerScreen() {}
void RunNameEntryScreen() {}
void RunGarageScreen() {}
void RunRaceInfoScreen() {}
