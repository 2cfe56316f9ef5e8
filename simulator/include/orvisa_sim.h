/*
 * The simulated bench inside liborvisa (ORVISA_SIMULATION set): a window for
 * tests and tools onto the instruments' command logs, stored waveforms and state.
 * Resources are the bench's names ("GPIB0::19::INSTR"). All functions are safe to
 * call without a bench (they fail).
 */
#ifndef ORVISA_SIM_H
#define ORVISA_SIM_H

#include <stdint.h>

#include "visa.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Starts over with a fresh bench from ORVISA_SIMULATION; 0, or -1 with the reason
 * in orvisa_sim_error. */
ORVISA_API int orvisa_sim_reset(void);
/* Changes a device or fault setting of the running bench ("dut.iip3_dbm",
 * "analyzer.fault.no_answer", ..., as in a bench description), at once. The
 * other settings belong in a bench description. 0, or -1. */
ORVISA_API int orvisa_sim_configure(const char* key, const char* value);
ORVISA_API const char* orvisa_sim_error(void);

/* Messages the instrument received, oldest first. */
ORVISA_API int orvisa_sim_log_size(const char* resource);
/* Copies entry `index` (NUL-terminated, cut to size); returns its full length or -1. */
ORVISA_API int orvisa_sim_log_entry(const char* resource, int index, char* text, int size);
ORVISA_API void orvisa_sim_clear_log(const char* resource);

/* The generator's stored segment as interleaved I, Q; returns its sample count
 * (copying at most maxSamples) or -1 when absent. */
ORVISA_API int orvisa_sim_segment(const char* name, int16_t* iq, int maxSamples);
/* Marker bytes of a segment; count or -1. */
ORVISA_API int orvisa_sim_markers(const char* name, uint8_t* bytes, int maxBytes);

/* One state value as text: "generator.frequency", ".power", ".sample_rate", ".alc",
 * ".output", ".arb", ".selected", ".filter", ".rms_scaling", ".alc_searches",
 * ".errors", "generator.sequence:<name>", "analyzer.sweeps", ".center", ".span",
 * ".rbw", ".vbw", ".attenuation", ".ref_level", ".averages", ".detector",
 * ".trigger", ".sweep_type", ".display", ".continuous", ".auto_align",
 * ".marker_mode", ".state_files", ".errors", "bench.device_runs", and
 * "generator.writes" / "analyzer.writes" (sizes of the latest writes as they
 * arrived, comma-separated; the log is cleared with the command log). Returns the full
 * length or -1. */
ORVISA_API int orvisa_sim_state(const char* key, char* text, int size);

#ifdef __cplusplus
}
#endif

#endif /* ORVISA_SIM_H */
