#pragma once

// Registers the window's images, icon and theme. The resources are compiled into the static
// heater_window library, where nothing else would make the linker keep them; every entry
// point that needs them calls this first. Safe to call more than once.
void loadWindowResources();
