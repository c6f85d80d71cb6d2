// Empty stand-ins for functions and globals the shell calls whose own files have not landed yet.
// Each goes away when its real definition lands.

// The garage camera's extra distance and the front end's screen slide, read by the menu projection
// and the HDR pass.
float garageZoom = 0.0f;
float screenSlide = 0.0f;
