// A folder that no layer list names.
#pragma once
