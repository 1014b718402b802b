#include <iostream>

#include "render/render.h"

int main(int argc, char** argv) { return render::RenderMain(argc, argv, std::cout, std::cerr); }
