/* The interface between Inkwellington and its printer-driver module.
 *
 * A printer driver is a shared object packed into the PDRV resource of
 * INKM.RES. The program loads it at start-up and, when the user prints with
 * it (the last printer kind), calls its entries by number:
 *   begin   once, with the picture's size and the configuration block;
 *   band    for every band of band_height rows, from the top; the last band
 *           is filled up with white rows;
 *   finish  once at the end, after the last band or when the user stopped
 *           the job.
 * Rows are as in inkm_driver.h: bytes_per_row bytes, the most significant bit
 * of a byte the leftmost pixel, 1 white, 0 black.
 *
 * The driver sends its bytes through inkm_host_printer_send, on the port the
 * configuration block names, and through nothing else.
 */
#ifndef INKM_PRINTER_H
#define INKM_PRINTER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The configuration block (239 bytes) as far as a printer driver reads it. */
#define INKM_CONFIG_SIZE 239
#define INKM_CONFIG_PRINTER_PORT 16 /* u16: 0 LPT1, 1 LPT2, 2 LPT3 */

/* Entry 0. `text` is an empty text, kept for drivers that print a name. */
typedef void (*InkmPrinterBegin)(uint16_t width, uint16_t height, uint16_t bytes_per_row, const uint8_t* config,
                                 const char* text);
/* Entry 1: band_height rows of bytes_per_row bytes each. */
typedef void (*InkmPrinterBand)(const uint8_t* band);
/* Entry 2. */
typedef void (*InkmPrinterFinish)(void);

typedef void (*InkmPrinterEntry)(void);

#define INKM_PRINTER_EXPORT __attribute__((visibility("default")))

/* What every printer driver exports. */
typedef struct InkmPrinterInfo {
    const char* name;      /* shown in the Print dialog, at most 23 characters */
    uint16_t band_height;  /* rows a band call takes, 1 to 255 */
    uint16_t entry_count;  /* entries in inkm_printer_entries: 3 or 4 */
} InkmPrinterInfo;

#define INKM_PRINTER_INFO_SYMBOL "inkm_printer_info"
#define INKM_PRINTER_ENTRIES_SYMBOL "inkm_printer_entries"

/* Sends the bytes to the printer on `port` (0-2), waiting while it is busy.
 * 0 when they went out; nonzero once the port has failed, after which
 * further bytes are dropped: the driver may stop sending. Weak: a module
 * loaded without the program (mkres reading its name) finds it null. */
int inkm_host_printer_send(uint16_t port, const uint8_t* bytes, size_t count) __attribute__((weak));

#ifdef __cplusplus
}
#endif

#endif /* INKM_PRINTER_H */
