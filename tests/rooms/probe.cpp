// A source of one room that includes one header: the rooms' probes build it, each with the
// library of a room and the header it tries.
#include PROBED_HEADER
