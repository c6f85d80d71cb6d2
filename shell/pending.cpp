// Empty stand-ins for functions and globals the shell calls whose own files have not landed yet.
// Each goes away when its real definition lands.

// The front end's screen slide, read by the HDR pass.
float screenSlide = 0.0f;
