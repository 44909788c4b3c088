// SkyHub orders becoming sales orders.
#include "integration/conversao_demo.h"
