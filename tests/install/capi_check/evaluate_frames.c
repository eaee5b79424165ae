/* Evaluates each scene given, at every one of its frames, through the C interface, and prints
 * what each frame holds, one line per item, numbers in C's exact hexadecimal form (%a):
 *   zelvar_capi_frames PLUGIN SCENE...
 * For each scene: "scene <path>", "plugin <name> <version>", each setup log line
 * ("setup <severity> <text>"), then per frame "frame <n>", per vertebra "vertebra <name>
 * <written> <place> <position x3> <quaternion x4> <rotation x3> <scaling x3>", each warning
 * ("warning <text>") and log line ("log <severity> <text>"). Exits with the failing status. */
#include <stdio.h>
#include <stdlib.h>

#include "zelvar/zelvar.h"

static int fail(const char* what, zelvar_status status, const char* message) {
  fprintf(stderr, "%s: status %d: %s\n", what, (int)status, message);
  return (int)status;
}

static void print_numbers(const double* values, size_t count) {
  size_t i;
  for (i = 0; i < count; ++i) {
    printf(" %a", values[i]);
  }
}

static int run_scene(const char* plugin, const char* path) {
  zelvar_rig* rig = NULL;
  zelvar_frame_range frames;
  zelvar_frame_buffers buffers = {0};
  zelvar_frame_info info;
  zelvar_status status = zelvar_rig_open_file(path, plugin, NULL, &rig);
  size_t i;
  int frame;
  int severity = 0;
  if (status != ZELVAR_OK) {
    return fail(path, status, zelvar_thread_error());
  }
  zelvar_rig_frames(rig, &frames);
  printf("scene %s\nplugin %s %s\n", path, zelvar_rig_plugin_name(rig),
         zelvar_rig_plugin_version(rig));
  for (i = 0; i < zelvar_rig_setup_log_count(rig); ++i) {
    const char* line = zelvar_rig_setup_log_line(rig, i, &severity);
    printf("setup %d %s\n", severity, line);
  }
  for (frame = frames.first; frame <= frames.last; ++frame) {
    status = zelvar_rig_evaluate(rig, frame, &buffers, &info);
    if (status == ZELVAR_ERROR_USAGE && zelvar_rig_fault(rig) == ZELVAR_FAULT_BUFFER_TOO_SMALL) {
      /* The first frame tells how many vertebrae there are; read it again into buffers that
         hold them. */
      free(buffers.positions);
      buffers.capacity = info.vertebra_count;
      buffers.positions = malloc(sizeof(double) * 14 * buffers.capacity);
      buffers.quaternions = buffers.positions + 3 * buffers.capacity;
      buffers.rotations = buffers.quaternions + 4 * buffers.capacity;
      buffers.scalings = buffers.rotations + 3 * buffers.capacity;
      buffers.places = buffers.scalings + 3 * buffers.capacity;
      free(buffers.written);
      buffers.written = malloc(buffers.capacity);
      if (buffers.positions == NULL || buffers.written == NULL) {
        return fail(path, ZELVAR_ERROR_INTERNAL, "out of memory");
      }
      status = zelvar_rig_read_frame(rig, &buffers, &info);
    }
    if (status != ZELVAR_OK) {
      return fail(path, status, zelvar_rig_error(rig));
    }
    printf("frame %d\n", frame);
    for (i = 0; i < info.vertebra_count; ++i) {
      printf("vertebra %s %d %a", zelvar_rig_vertebra_name(rig, i), buffers.written[i],
             buffers.places[i]);
      print_numbers(buffers.positions + 3 * i, 3);
      print_numbers(buffers.quaternions + 4 * i, 4);
      print_numbers(buffers.rotations + 3 * i, 3);
      print_numbers(buffers.scalings + 3 * i, 3);
      printf("\n");
    }
    for (i = 0; i < info.warning_count; ++i) {
      printf("warning %s\n", zelvar_rig_frame_warning(rig, i));
    }
    for (i = 0; i < info.log_count; ++i) {
      const char* line = zelvar_rig_frame_log_line(rig, i, &severity);
      printf("log %d %s\n", severity, line);
    }
  }
  free(buffers.positions);
  free(buffers.written);
  zelvar_rig_close(rig);
  return 0;
}

int main(int argc, char** argv) {
  int i;
  if (argc < 3) {
    fprintf(stderr, "usage: zelvar_capi_frames PLUGIN SCENE...\n");
    return 1;
  }
  for (i = 2; i < argc; ++i) {
    const int failed = run_scene(argv[1], argv[i]);
    if (failed != 0) {
      return failed;
    }
  }
  return fflush(stdout) == 0 ? 0 : 5;
}
