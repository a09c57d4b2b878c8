// What a checking run needs beyond Generator's operations.
#pragma once
