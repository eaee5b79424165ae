/* The C interface's evaluation as a C program calls it: one rig, one frame evaluated again and
 * again into the caller's buffers (positions, quaternions, rotations, scalings, places and
 * written flags, what the Python package's Frame holds). Prints the microseconds per frame of
 * each measured round, one a line, after the warm-up rounds:
 *   capi_evaluate_bench SCENE PLUGIN FRAME COUNT WARMUP ROUNDS
 * bench/capi_evaluate_bench.py runs it between rounds of Python's Rig.evaluate. */
/* clock_gettime and CLOCK_MONOTONIC are POSIX, beside C11. */
#define _POSIX_C_SOURCE 199309L

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "zelvar/zelvar.h"

static double seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
  zelvar_rig* rig = NULL;
  zelvar_frame_buffers buffers = {0};
  zelvar_frame_info info;
  int frame, count, warmup, rounds, round, i;
  double* numbers;
  if (argc != 7) {
    fprintf(stderr, "usage: capi_evaluate_bench SCENE PLUGIN FRAME COUNT WARMUP ROUNDS\n");
    return 1;
  }
  frame = atoi(argv[3]);
  count = atoi(argv[4]);
  warmup = atoi(argv[5]);
  rounds = atoi(argv[6]);
  if (zelvar_rig_open_file(argv[1], argv[2], NULL, &rig) != ZELVAR_OK) {
    fprintf(stderr, "%s\n", zelvar_thread_error());
    return 3;
  }
  /* The first evaluation tells how many vertebrae there are. */
  zelvar_rig_evaluate(rig, frame, NULL, &info);
  buffers.capacity = info.vertebra_count;
  numbers = malloc(sizeof(double) * 14 * (buffers.capacity + 1));
  buffers.written = malloc(buffers.capacity + 1);
  if (numbers == NULL || buffers.written == NULL) {
    return 70;
  }
  buffers.positions = numbers;
  buffers.quaternions = numbers + 3 * buffers.capacity;
  buffers.rotations = numbers + 7 * buffers.capacity;
  buffers.scalings = numbers + 10 * buffers.capacity;
  buffers.places = numbers + 13 * buffers.capacity;
  for (round = 0; round < warmup + rounds; ++round) {
    const double start = seconds();
    for (i = 0; i < count; ++i) {
      if (zelvar_rig_evaluate(rig, frame, &buffers, &info) != ZELVAR_OK) {
        fprintf(stderr, "%s\n", zelvar_rig_error(rig));
        return 1;
      }
    }
    if (round >= warmup) {
      printf("%.4f\n", (seconds() - start) / count * 1e6);
    }
  }
  free(numbers);
  free(buffers.written);
  zelvar_rig_close(rig);
  return 0;
}
