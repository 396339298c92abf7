#pragma once

class QApplication;

// The tool's look, "Ruby Graphite": the Fusion style on a dark graphite palette with ruby
// accents, finished by the style sheet carried in the resources. Applied once at start,
// before the windows are created.
void applyTheme(QApplication &app);
