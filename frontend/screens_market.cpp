// The car market. Being built.
#include "frontend/frontend_local.h"

void RunCarMarketScreen() {}
