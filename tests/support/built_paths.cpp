#include "built_paths.h"

#include <fstream>

std::string built_path(const std::string& folder, const std::string& name) {
    std::ifstream record(folder + "/built-paths.txt");
    const std::string key = name + "=";
    for (std::string line; std::getline(record, line);)
        if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
    return "";
}
