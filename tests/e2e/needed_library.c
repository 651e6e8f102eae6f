/* The library that one of the refused modules needs (refused_module.c). */
int holventa_needed_by_the_module(void);

int holventa_needed_by_the_module(void) {
  return 1;
}
