#!/bin/sh
# A white W x H picture with a box's one-pixel outline from (X0, Y0) to
# (X1, Y1), corners included, as plain PBM the way pnmtoplainpnm writes it:
# what a box drawn there on a white picture must save as.
#   box_outline.sh W H X0 Y0 X1 Y1
awk -v w="$1" -v h="$2" -v x0="$3" -v y0="$4" -v x1="$5" -v y1="$6" 'BEGIN {
    print "P1"; print w " " h
    for (y = 0; y < h; y++) {
        l = ""
        for (x = 0; x < w; x++) {
            edge = (x >= x0 && x <= x1 && (y == y0 || y == y1)) || (y >= y0 && y <= y1 && (x == x0 || x == x1))
            l = l (edge ? "1" : "0") " "
        }
        print l
    }
}' | pnmtoplainpnm
