// The library that one of the refused modules needs (refused_module.cpp).
int HolventaNeededByTheModule();

int HolventaNeededByTheModule() {
  return 1;
}
