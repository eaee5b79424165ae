"""Types of zelvar._native, the C++ half of the package: the rig runner's scene reading and rig
runs. The package's Python files give the rigger's interface over it."""

from typing import List, Optional, Tuple

import numpy as np
import numpy.typing as npt

__version__: str

class SceneDescription:
    @property
    def first_frame(self) -> int: ...
    @property
    def last_frame(self) -> int: ...
    @property
    def description(self) -> str: ...

# Why a scene cannot be read: (place, message, the reader's whole error line, (line, column) in
# the text or None).
_ReadError = Tuple[str, str, str, Optional[Tuple[int, int]]]

# A scene, or why it cannot be read. `positions` False: the text is made from data held
# elsewhere, and the errors give no line and column.
def read_scene_text(
    text: str, origin: str, positions: bool = True
) -> Tuple[Optional[SceneDescription], Optional[_ReadError]]: ...
def read_scene_file(path: str) -> Tuple[Optional[SceneDescription], Optional[_ReadError]]: ...

class Frame:
    """One evaluated frame: numpy arrays with one row per vertebra, in chain order."""

    @property
    def frame(self) -> int: ...
    @property
    def positions(self) -> npt.NDArray[np.float64]: ...
    @property
    def quaternions(self) -> npt.NDArray[np.float64]: ...
    @property
    def rotations(self) -> npt.NDArray[np.float64]: ...
    @property
    def scaling(self) -> npt.NDArray[np.float64]: ...
    @property
    def percentages(self) -> npt.NDArray[np.float64]: ...
    @property
    def written(self) -> npt.NDArray[np.bool_]: ...
    @property
    def names(self) -> List[str]: ...
    @property
    def warnings(self) -> List[str]: ...
    @property
    def log(self) -> List[Tuple[int, str]]: ...
    def __len__(self) -> int: ...

class NativeRig:
    @property
    def plugin_name(self) -> str: ...
    @property
    def plugin_version(self) -> str: ...
    @property
    def plugin_file(self) -> str: ...
    @property
    def first_frame(self) -> int: ...
    @property
    def last_frame(self) -> int: ...
    @property
    def setup_log(self) -> List[Tuple[int, str]]: ...
    def evaluate(self, frame: int) -> Frame: ...
    def evaluate_repeatedly(self, frame: int, count: int) -> None: ...
    def set_transform(
        self,
        name: str,
        translation: object,
        rotation: object,
        quaternion: object,
        scaling: object,
    ) -> None: ...
    # A warning when the value was put within the parameter's range, else None.
    def set_value(self, name: str, value: object) -> Optional[str]: ...
    def names(self) -> List[str]: ...
    def write(
        self,
        first: int,
        last: int,
        json_path: str,
        svg_path: str,
        svg_rows: int,
        svg_overlay: bool,
        plot_path: str,
        plot_vertebra: str,
        gltf_path: str,
        html_path: str,
        fps: float,
        z_up: bool,
        metres_per_unit: float,
        skin: bool = ...,
        rest_frame: Optional[int] = ...,
        mesh: str = ...,
        tube_radius: Optional[float] = ...,
        tube_sides: int = ...,
        gizmos: bool = ...,
        curve: bool = ...,
    ) -> None: ...

# A started rig, or why it did not start: (the runner's exit code, its error line).
def start_rig(
    scene: SceneDescription, scene_name: str, plugin_path: str, first: int, last: int
) -> Tuple[Optional[NativeRig], Optional[Tuple[int, str]]]: ...
