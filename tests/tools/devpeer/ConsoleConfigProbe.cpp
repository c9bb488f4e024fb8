// Stands in for the console under the development peer: reads the settings
// file the peer hands it (FARLINK_CONFIG) and exits 0 only when the viewer
// program named there can be started as the console starts it, by an
// absolute path to an executable file. Anything else is printed and exits 3.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main() {
    const char* file = std::getenv("FARLINK_CONFIG");
    if (file == nullptr) {
        std::fprintf(stderr, "probe: no FARLINK_CONFIG\n");
        return 3;
    }
    std::ifstream in(file);
    const std::string key = "console.viewer_program = ";
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        const std::string program = line.substr(key.size());
        if (program.empty() || program.front() != '/' || ::access(program.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "probe: console.viewer_program \"%s\" is not an absolute path to a program\n",
                         program.c_str());
            return 3;
        }
        return 0;
    }
    std::fprintf(stderr, "probe: no console.viewer_program in %s\n", file);
    return 3;
}
