/**
 * @file zelvar.h
 * @brief The spine rig from any language: rig scenes read, rigs run in a stand-in host of their
 * own, posed between frames, evaluated into the caller's buffers and written as zelvar-rig writes
 * them.
 *
 * Plain C11. Every function returns a ::zelvar_status (or a value that cannot fail); the
 * message of the last failure is read with zelvar_rig_error() for a call on a rig, or with
 * zelvar_thread_error() for a call that has no rig (reading a scene, opening a rig). No C++
 * exception leaves the library.
 *
 * Memory: every buffer a function fills is the caller's. Strings the library returns are owned
 * by the rig (or the scene, or the calling thread, for zelvar_thread_error()) and stay valid
 * until the next call on the same rig (scene, thread) or until it is closed; copy what must
 * live longer. Handles are freed by zelvar_rig_close() and zelvar_scene_free().
 *
 * Threads: one rig is used by one thread at a time, which the caller sees to (a rig's last error,
 * lists and frame are the rig's); different rigs share nothing and may run on different threads
 * at once. A failure without a rig is kept per thread.
 *
 * Conventions: lengths in scene units, angles in degrees, quaternions as (x, y, z, w), frames as
 * the host's frame numbers. A 4x4 matrix is 16 numbers row after row, for row vectors
 * (v' = v * M): rows 0 to 2 are the rotated and scaled axes X, Y and Z, row 3 is the translation,
 * and the last column is (0, 0, 0, 1).
 */
#ifndef ZELVAR_ZELVAR_H
#define ZELVAR_ZELVAR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Marks what the library exports. */
#if defined(__GNUC__)
#define ZELVAR_API __attribute__((visibility("default")))
#else
#define ZELVAR_API
#endif

/**
 * What a call did. The values are zelvar-rig's exit codes for the same failures.
 */
typedef enum zelvar_status {
  ZELVAR_OK = 0,             /**< the call did what it says */
  ZELVAR_ERROR_USAGE = 1,    /**< the call is wrong: a null handle, a name the rig does not have,
                                  a value that does not fit; zelvar_rig_fault() says which */
  ZELVAR_ERROR_SCENE = 2,    /**< the scene cannot be read or does not describe a buildable rig */
  ZELVAR_ERROR_PLUGIN = 3,   /**< the plug-in library does not load, or no plug-in has the name,
                                  or an entry point of the plug-in threw (the message names it,
                                  the library and what was thrown): the rig then refuses every
                                  further call with this status, its plug-in's state unknown */
  ZELVAR_ERROR_COMMAND = 4,  /**< a command the plug-in did not register, or one it cannot run */
  ZELVAR_ERROR_OUTPUT = 5,   /**< an output file cannot be written (the system's reason named) */
  ZELVAR_WARNINGS = 6,       /**< a write with zelvar_write_options::warnings_as_errors warned;
                                  nothing was written */
  ZELVAR_ERROR_INTERNAL = 70 /**< the library failed inside (out of memory); zelvar-rig would end
                                  with a crash where this is returned */
} zelvar_status;

/**
 * What was wrong with a call that returned ::ZELVAR_ERROR_USAGE, for a caller that maps failures
 * onto its own errors (Python: KeyError, IndexError, TypeError, ValueError).
 */
typedef enum zelvar_fault {
  ZELVAR_FAULT_NONE = 0,               /**< no usage fault (the status says what failed) */
  ZELVAR_FAULT_UNKNOWN_NAME = 1,       /**< a name that names nothing settable, or no vertebra */
  ZELVAR_FAULT_WRONG_TYPE = 2,         /**< a value of a kind the name does not take */
  ZELVAR_FAULT_WRONG_VALUE = 3,        /**< a value of the right kind out of its range */
  ZELVAR_FAULT_INDEX_OUT_OF_RANGE = 4, /**< a control point the curve does not have */
  ZELVAR_FAULT_BUFFER_TOO_SMALL = 5,   /**< a frame of more vertebrae than the buffers hold */
  ZELVAR_FAULT_NULL_ARGUMENT = 6       /**< a null handle or pointer where one is needed */
} zelvar_fault;

/** A rig scene as the reader read it: objects, curves, properties, commands and frames. */
typedef struct zelvar_scene zelvar_scene;

/** A rig built and running in a stand-in host of its own. */
typedef struct zelvar_rig zelvar_rig;

/** Frames first to last, both included. */
typedef struct zelvar_frame_range {
  int first; /**< the first frame */
  int last;  /**< the last frame, at least `first`; at most 10000 frames in all */
} zelvar_frame_range;

/** The library's version ("0.3.0"), the project's version; a static string. */
ZELVAR_API const char* zelvar_version(void);

/**
 * The message of the last failure of a call without a rig (or with a null rig) on this thread;
 * "" when none failed. The string lives until the next such call on this thread.
 */
ZELVAR_API const char* zelvar_thread_error(void);

/** The fault of the last failure of a call without a rig on this thread. */
ZELVAR_API zelvar_fault zelvar_thread_fault(void);

/**
 * The parts of the last scene that could not be read on this thread: the place in the scene
 * ("objects[1].rotation"; "" for malformed JSON and for the scene as a whole), what was wrong
 * there, and the line and column in its text, both from 1 (0 and 0 when the error has no
 * position). Each pointer may be null; the strings live as zelvar_thread_error()'s.
 */
ZELVAR_API void zelvar_thread_scene_error(const char** place, const char** message, size_t* line,
                                          size_t* column);

/**
 * Reads the scene file at `path` (JSON) into `*scene`, named by the path as given.
 * @return ::ZELVAR_ERROR_SCENE with zelvar_thread_scene_error() saying why, or ::ZELVAR_OK.
 */
ZELVAR_API zelvar_status zelvar_scene_read_file(const char* path, zelvar_scene** scene);

/**
 * Reads a scene from `length` bytes of JSON `text` into `*scene`; `origin` names it in messages.
 * With `positions` 0 the errors give no line and column: for a text made from data held
 * elsewhere, where a position would point at nothing the user wrote.
 * @return ::ZELVAR_ERROR_SCENE with zelvar_thread_scene_error() saying why, or ::ZELVAR_OK.
 */
ZELVAR_API zelvar_status zelvar_scene_read_text(const char* text, size_t length, const char* origin,
                                                int positions, zelvar_scene** scene);

/** The frames the scene evaluates by default, into `*frames`. */
ZELVAR_API zelvar_status zelvar_scene_frames(const zelvar_scene* scene, zelvar_frame_range* frames);

/** The scene's description ("" when it has none), owned by the scene. */
ZELVAR_API const char* zelvar_scene_description(const zelvar_scene* scene);

/** Frees a scene; null is ignored. Rigs opened from it keep a copy and are not affected. */
ZELVAR_API void zelvar_scene_free(zelvar_scene* scene);

/**
 * Builds `scene` in a stand-in host, loads the plug-in and runs the scene's commands at the first
 * frame, into `*rig`.
 * @param scene the scene; the rig keeps a copy of it.
 * @param plugin a plug-in of this installation by name ("ZelvarSpline", release 1.7; "Zelvar",
 *   release 1.5), looked up in the plug-in folder beside the library, or a library's path (it
 *   holds a '/' or ends in ".so"; one without a '/' is the file in the current folder, never
 *   searched for along the loader's paths); null for the default plug-in.
 * @param frames the frames to run, replacing the scene's; null for the scene's own.
 * @param rig where the opened rig is put (null on a failure).
 * @return ::ZELVAR_OK, or the status of what failed (scene, plug-in, command) with
 *   zelvar_thread_error() giving zelvar-rig's error line; `*rig` is then null.
 */
ZELVAR_API zelvar_status zelvar_rig_open(const zelvar_scene* scene, const char* plugin,
                                         const zelvar_frame_range* frames, zelvar_rig** rig);

/** Reads the scene file at `path` and opens a rig of it, as zelvar_rig_open(). */
ZELVAR_API zelvar_status zelvar_rig_open_file(const char* path, const char* plugin,
                                              const zelvar_frame_range* frames, zelvar_rig** rig);

/** Reads a scene from JSON text (with positions) and opens a rig of it, as zelvar_rig_open(). */
ZELVAR_API zelvar_status zelvar_rig_open_text(const char* text, size_t length, const char* origin,
                                              const char* plugin, const zelvar_frame_range* frames,
                                              zelvar_rig** rig);

/** Unloads the rig's plug-in and frees the rig; null is ignored. */
ZELVAR_API void zelvar_rig_close(zelvar_rig* rig);

/** The message of the last failed call on `rig` ("" when none failed); null rig: "". */
ZELVAR_API const char* zelvar_rig_error(const zelvar_rig* rig);

/** The fault of the last failed call on `rig`. */
ZELVAR_API zelvar_fault zelvar_rig_fault(const zelvar_rig* rig);

/** The rig's frames (the scene's, or those it was opened with), into `*frames`. */
ZELVAR_API zelvar_status zelvar_rig_frames(const zelvar_rig* rig, zelvar_frame_range* frames);

/** The name the plug-in registered ("ZelvarSpline"); null rig: "". */
ZELVAR_API const char* zelvar_rig_plugin_name(const zelvar_rig* rig);

/** The version the plug-in registered ("1.7"); null rig: "". */
ZELVAR_API const char* zelvar_rig_plugin_version(const zelvar_rig* rig);

/** The plug-in library's file name, without its folder; null rig: "". */
ZELVAR_API const char* zelvar_rig_plugin_file(const zelvar_rig* rig);

/** How many lines the host logged while loading the plug-in and running the commands. */
ZELVAR_API size_t zelvar_rig_setup_log_count(const zelvar_rig* rig);

/**
 * Line `index` of the setup log, its severity into `*severity` (may be null); null past the end.
 */
ZELVAR_API const char* zelvar_rig_setup_log_line(const zelvar_rig* rig, size_t index,
                                                 int* severity);

/**
 * Lists every name the set functions take, into the rig; `*count` is how many.
 * Read them with zelvar_rig_settable_name().
 */
ZELVAR_API zelvar_status zelvar_rig_settable_names(zelvar_rig* rig, size_t* count);

/** Name `index` of the last zelvar_rig_settable_names() list; null past its end. */
ZELVAR_API const char* zelvar_rig_settable_name(const zelvar_rig* rig, size_t index);

/** Which components of a transform a setting replaces (bits of zelvar_transform::parts). */
enum zelvar_transform_part {
  ZELVAR_TRANSLATION = 1, /**< zelvar_transform::translation */
  ZELVAR_ROTATION = 2,    /**< zelvar_transform::rotation, XYZ Euler degrees, X applied first */
  ZELVAR_QUATERNION = 4,  /**< zelvar_transform::quaternion, normalised when applied */
  ZELVAR_SCALING = 8      /**< zelvar_transform::scaling */
};

/** Components of an object's global transform; those not in `parts` keep their values. */
typedef struct zelvar_transform {
  unsigned parts;        /**< a sum of ::zelvar_transform_part bits, not 0 */
  double translation[3]; /**< x, y, z */
  double rotation[3];    /**< X, Y, Z Euler degrees; not with a quaternion */
  double quaternion[4];  /**< x, y, z, w; not of length 0 */
  double scaling[3];     /**< along x, y, z */
} zelvar_transform;

/** What a ::zelvar_setting gives. */
typedef enum zelvar_value_type {
  ZELVAR_VALUE_BOOL = 0,     /**< zelvar_setting::boolean, for a bool parameter */
  ZELVAR_VALUE_INT = 1,      /**< zelvar_setting::integer, for an integer or a number parameter */
  ZELVAR_VALUE_DOUBLE = 2,   /**< zelvar_setting::number, for a number (or, whole, an integer) */
  ZELVAR_VALUE_TEXT = 3,     /**< zelvar_setting::text, for a text parameter */
  ZELVAR_VALUE_KEYS = 4,     /**< zelvar_setting::keys, for a profile (function curve) */
  ZELVAR_VALUE_POINT = 5,    /**< zelvar_setting::point, for "<curve>.points[<index>]" */
  ZELVAR_VALUE_TRANSFORM = 6 /**< zelvar_setting::transform, for "<object>" */
} zelvar_value_type;

/** One thing to set on a rig by name; only the field of its type is read. */
typedef struct zelvar_setting {
  /** "base", "spine.points[2]", "rig.SpineProperties.ManualTwist", "ZelvarSpline1.InitLength" */
  const char* name;
  zelvar_value_type type;     /**< which of the fields below gives the value */
  int boolean;                /**< for ::ZELVAR_VALUE_BOOL: 0 false, else true */
  long long integer;          /**< for ::ZELVAR_VALUE_INT */
  double number;              /**< for ::ZELVAR_VALUE_DOUBLE; finite */
  const char* text;           /**< for ::ZELVAR_VALUE_TEXT: UTF-8, NUL-ended */
  const double* keys;         /**< for ::ZELVAR_VALUE_KEYS: (percentage, value) pairs, strictly
                                   increasing percentages, all finite */
  size_t key_count;           /**< how many pairs `keys` holds, at least 1 */
  double point[3];            /**< for ::ZELVAR_VALUE_POINT: x, y, z in the curve's own space */
  zelvar_transform transform; /**< for ::ZELVAR_VALUE_TRANSFORM */
  /** The value as the caller wrote it, for messages (null: the library writes it). */
  const char* written;
} zelvar_setting;

/**
 * Sets `count` things on the rig, all or none: the settings are checked first, and a failure
 * (::ZELVAR_ERROR_USAGE, the message naming the setting) sets nothing. A value holds over the
 * scene's keys for it until it is set again, on this rig and in its writes. An operator parameter
 * set outside its range is kept within it, as the host does, with a warning (see
 * zelvar_rig_set_warning()) that also comes with the next evaluated frame's warnings.
 */
ZELVAR_API zelvar_status zelvar_rig_set_many(zelvar_rig* rig, const zelvar_setting* settings,
                                             size_t count);

/** Sets a bool parameter, as zelvar_rig_set_many() with one setting. */
ZELVAR_API zelvar_status zelvar_rig_set_bool(zelvar_rig* rig, const char* name, int value);

/** Sets an integer (or number) parameter, as zelvar_rig_set_many() with one setting. */
ZELVAR_API zelvar_status zelvar_rig_set_int(zelvar_rig* rig, const char* name, long long value);

/** Sets a number (or, to a whole number, an integer) parameter, as zelvar_rig_set_many(). */
ZELVAR_API zelvar_status zelvar_rig_set_double(zelvar_rig* rig, const char* name, double value);

/** Sets a text parameter, as zelvar_rig_set_many() with one setting. */
ZELVAR_API zelvar_status zelvar_rig_set_text(zelvar_rig* rig, const char* name, const char* value);

/** Sets a profile to `count` (percentage, value) pairs, as zelvar_rig_set_many(). */
ZELVAR_API zelvar_status zelvar_rig_set_keys(zelvar_rig* rig, const char* name, const double* pairs,
                                             size_t count);

/** Moves a control point ("<curve>.points[<index>]") to x, y, z, as zelvar_rig_set_many(). */
ZELVAR_API zelvar_status zelvar_rig_set_point(zelvar_rig* rig, const char* name,
                                              const double point[3]);

/** Replaces components of an object's transform, as zelvar_rig_set_many() with one setting. */
ZELVAR_API zelvar_status zelvar_rig_set_transform(zelvar_rig* rig, const char* name,
                                                  const zelvar_transform* transform);

/** How many warnings the last set call gave (values kept within their range). */
ZELVAR_API size_t zelvar_rig_set_warning_count(const zelvar_rig* rig);

/** Warning `index` of the last set call; null past the end. */
ZELVAR_API const char* zelvar_rig_set_warning(const zelvar_rig* rig, size_t index);

/**
 * Where an evaluated frame is copied: each buffer the caller's, `capacity` vertebrae long, in
 * chain order (the order of the scene's commands); a null buffer is not filled.
 */
typedef struct zelvar_frame_buffers {
  size_t capacity;        /**< how many vertebrae each given buffer holds */
  double* positions;      /**< 3 per vertebra: world x, y, z */
  double* quaternions;    /**< 4 per vertebra: world rotation x, y, z, w */
  double* rotations;      /**< 3 per vertebra: world rotation as X, Y, Z Euler degrees */
  double* scalings;       /**< 3 per vertebra: world scaling along x, y, z */
  double* matrices;       /**< 16 per vertebra: the world matrix (see the file's conventions) */
  float* matrices_float;  /**< 16 per vertebra: the world matrix rounded to float */
  double* places;         /**< 1 per vertebra: its place along the curve, 0 to 100 %, as
                               measured; NaN where it was not written or reads no curve */
  unsigned char* written; /**< 1 per vertebra: 1 when its operator wrote it in the frame, else 0 */
} zelvar_frame_buffers;

/** What an evaluated frame holds, beside the buffers. */
typedef struct zelvar_frame_info {
  size_t vertebra_count; /**< vertebrae in the frame (the rows filled) */
  size_t warning_count;  /**< what the checks found: zelvar_rig_frame_warning() */
  size_t log_count;      /**< what the host logged: zelvar_rig_frame_log_line() */
  int names_changed;     /**< 1 when the vertebrae's names differ from the frame before's (or
                              this is the rig's first frame), else 0 */
} zelvar_frame_info;

/**
 * Sets the keyed values to `frame` (then the values set over them), evaluates the scene and
 * copies the frame into `buffers` (null: none), its counts into `*info` (null: not given).
 * Frames may be evaluated in any order; the frame-to-frame checks compare with the frame
 * evaluated before. A frame of more vertebrae than `buffers->capacity` fills no buffer and
 * returns ::ZELVAR_ERROR_USAGE (::ZELVAR_FAULT_BUFFER_TOO_SMALL) with `info` filled: read it
 * again with zelvar_rig_read_frame() into larger buffers.
 */
ZELVAR_API zelvar_status zelvar_rig_evaluate(zelvar_rig* rig, int frame,
                                             const zelvar_frame_buffers* buffers,
                                             zelvar_frame_info* info);

/** Copies the last evaluated frame again, as zelvar_rig_evaluate() does, evaluating nothing. */
ZELVAR_API zelvar_status zelvar_rig_read_frame(zelvar_rig* rig, const zelvar_frame_buffers* buffers,
                                               zelvar_frame_info* info);

/** The number of the last evaluated frame, into `*frame`; ::ZELVAR_ERROR_USAGE before any. */
ZELVAR_API zelvar_status zelvar_rig_frame_number(const zelvar_rig* rig, int* frame);

/** The name of vertebra `index` of the last evaluated frame; null past the end. */
ZELVAR_API const char* zelvar_rig_vertebra_name(const zelvar_rig* rig, size_t index);

/** Warning `index` of the last evaluated frame; null past the end. */
ZELVAR_API const char* zelvar_rig_frame_warning(const zelvar_rig* rig, size_t index);

/**
 * Line `index` of what the host logged while evaluating the last frame, its severity into
 * `*severity` (may be null); null past the end.
 */
ZELVAR_API const char* zelvar_rig_frame_log_line(const zelvar_rig* rig, size_t index,
                                                 int* severity);

/**
 * The whole log of the last evaluated frame at once, for a caller that reads every line: the
 * messages one after another, each ended by a NUL, in one string owned by the rig (`*length`
 * bytes, the last NUL included; may be null), and each line's severity into `severities` (may be
 * null) when it holds `capacity` lines or more. Null before the first frame.
 */
ZELVAR_API const char* zelvar_rig_frame_log_all(zelvar_rig* rig, int* severities, size_t capacity,
                                                size_t* length);

/**
 * Evaluates `frame` `count` times and copies nothing: what an evaluation costs inside the
 * library, for benchmarks.
 */
ZELVAR_API zelvar_status zelvar_rig_evaluate_repeatedly(zelvar_rig* rig, int frame, int count);

/**
 * What zelvar_rig_write() writes. Made with zelvar_write_options_init(); a null or empty path
 * writes nothing of that kind. `size` lets later versions add options at the end: the library
 * reads the first `size` bytes and takes the defaults for the rest.
 */
typedef struct zelvar_write_options {
  size_t size;               /**< sizeof(zelvar_write_options) as the caller compiled it */
  const char* json_path;     /**< the report of every frame, as `--json` */
  const char* csv_path;      /**< one row per frame and vertebra, as `--csv` */
  const char* svg_path;      /**< front, side and top views, as `--svg` */
  int svg_rows;              /**< frames drawn, 1 to 64, as `--svg-rows` (default 4); also the
                                  frames charted along the spine */
  int svg_overlay;           /**< nonzero: the frames drawn over each other, as `--svg-overlay` */
  const char* plot_path;     /**< the charts, as `--plot` */
  const char* plot_vertebra; /**< the vertebra charted, as `--plot-vertebra` (null or "": the
                                  last vertebra of the first chain) */
  const char* gltf_path;     /**< the glTF asset, as `--gltf`: binary for .glb, JSON for .gltf */
  const char* html_path;     /**< the viewer page, as `--html` */
  double fps;                /**< frames per second of the asset and page (default 24) */
  int z_up;                  /**< nonzero: the scene's up axis is Z, as `--gltf-up Z` */
  double metres_per_unit;    /**< as `--metres-per-unit` (default 1) */
  int warnings_as_errors;    /**< nonzero: a run that warns writes nothing (::ZELVAR_WARNINGS) */
  int skin;                  /**< nonzero: each chain a skin of the asset, as `--gltf-skin` */
  int has_rest_frame;        /**< nonzero: the skins are bound at `rest_frame` (else at the
                                  first frame written), as `--gltf-rest-frame` */
  int rest_frame;            /**< a frame of those written */
  const char* mesh;          /**< "tube" or an OBJ file's path, as `--gltf-mesh` (null or "":
                                  none); needs `skin`. A file that cannot be read fails the call
                                  with ::ZELVAR_ERROR_SCENE */
  double tube_radius;        /**< the tube's radius in scene units, as `--gltf-tube-radius` (0,
                                  the default: a twentieth of each chain's length) */
  int tube_sides;            /**< 3 to 256, as `--gltf-tube-sides` (default 12) */
  int no_gizmos;             /**< nonzero: no axes meshes, as `--gltf-no-gizmos` */
  int no_curve;              /**< nonzero: no curve, as `--gltf-no-curve` */
  int jobs;                  /**< threads that evaluate the frames, each with a rig of its own,
                                  as `--jobs`: 1 to 256, or 0 for one per core (default 1); the
                                  files are the same for any number */
} zelvar_write_options;

/** Fills `options` with the defaults and its size. */
ZELVAR_API void zelvar_write_options_init(zelvar_write_options* options);

/**
 * Runs the scene afresh over `frames` (null: the rig's) in a rig of its own (one per job, see
 * zelvar_write_options::jobs), posed as this one, and writes what zelvar-rig writes for those
 * frames; `rig` itself is not evaluated. Each file is put in place only when all are written.
 * @return ::ZELVAR_ERROR_OUTPUT for a file that cannot be written, ::ZELVAR_ERROR_USAGE for an
 *   option out of its range or a chart of a vertebra the rig lacks (::ZELVAR_FAULT_UNKNOWN_NAME),
 *   ::ZELVAR_ERROR_PLUGIN for a plug-in that threw while writing (nothing is written, and `rig`
 *   takes no more calls).
 */
ZELVAR_API zelvar_status zelvar_rig_write(zelvar_rig* rig, const zelvar_frame_range* frames,
                                          const zelvar_write_options* options);

#ifdef __cplusplus
}
#endif

#endif /* ZELVAR_ZELVAR_H */
