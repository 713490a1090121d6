// A plugin of no use but to show that it was loaded: loading it writes the
// file that RESISTOR_PLUGIN_MARKER names. The program must never load it.

#include <QObject>
#include <cstdio>
#include <cstdlib>

namespace {

[[gnu::constructor]] void markLoaded()
{
    if (const char* path = std::getenv("RESISTOR_PLUGIN_MARKER")) {
        if (std::FILE* file = std::fopen(path, "a")) {
            std::fputs(MARKER_KIND "\n", file);
            std::fclose(file);
        }
    }
}

} // namespace

class MarkerPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MARKER_IID FILE "marker_plugin.json")
};

#include "marker_plugin.moc"
