// Literature references that several help texts cite, each written once.
#pragma once

// Differential evolution (exponential crossover, one-to-one survivor selection).
#define MVX_DOC_REF_STORN_PRICE \
    "    [1] Storn R, Price K. Differential evolution - a simple and efficient heuristic for\n" \
    "        global optimization over continuous spaces[J]. Journal of Global Optimization,\n" \
    "        1997, 11(4): 341-359.\n"
