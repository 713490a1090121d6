"""The program's window as it is designed: its names, its colours, where its
controls are in client-area coordinates, and how a screenshot tells whether
a band's group box is shown. The X tests, scripts/check-leaks and
scripts/screenshot all take the window's geometry from here."""

NAVY = (0, 0, 128)
YELLOW = (255, 255, 0)
WHITE = (255, 255, 255)
INFO_BK = (255, 255, 225)
BUTTON_FACE = (212, 208, 200)

CAPTION = "Омничи - Резистор"
WM_CLASS = ["resistor", "Resistor"]
# The client area below the menu bar, and where the frame's top-left corner
# is placed on a screen that has room for it.
CLIENT_SIZE = (587, 404)
FRAME_TOP_LEFT = (198, 108)
# Label2, the first hint line: a navy box whose top edge is the client
# area's top edge, at (140, 0), 327 by 13.
LABEL2 = (140, 0, 327, 13)
# Label9, the result line: navy and empty until a value is worked out, then
# white text on navy.
LABEL9 = (424, 376, 163, 22)

# Push buttons: (left, top, width, height). "4 полосы" has the focus at start.
BUTTONS = {
    "4 полосы": (8, 344, 100, 25),
    "5 полос": (120, 344, 100, 25),
    "Рассчитать": (232, 344, 70, 25),
}

# Band group boxes: band -> (left, top, width, height).
GROUP_BOXES = {
    1: (10, 100, 105, 225),
    2: (125, 100, 105, 225),
    3: (240, 100, 105, 225),
    4: (355, 100, 105, 245),
    5: (470, 100, 105, 245),
}

# Rows of the colour choices, the same in every group that holds them.
ROWS = {"Черный": 0, "Коричневый": 1, "Красный": 2, "Оранжевый": 3, "Желтый": 4, "Зеленый": 5, "Синий": 6,
        "Фиолетовый": 7, "Серый": 8, "Белый": 9, "Серебряный": 10, "Золотистый": 11, "Отсутствует": 12}


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


def button(caption):
    return centre(BUTTONS[caption])


def choice_rect(band, colour):
    """Row k of a group box at Left L covers x L+10..L+94, y 120+17k..134+17k."""
    left = GROUP_BOXES[band][0]
    k = ROWS[colour]
    return left + 10, 120 + 17 * k, 85, 15


def choice(band, colour):
    return centre(choice_rect(band, colour))


def dot(band, colour):
    """The middle of a choice's radio circle, at its row's left end: black
    once the choice is selected."""
    x, y, _, h = choice_rect(band, colour)
    return x + 5, y + h // 2


def group_box_marks(shot, win, band):
    """What shows of a group box: its yellow caption pixels (on the caption
    strip, 13 rows from its top), its white etched-frame pixels (the
    highlight line 6 rows below its top) and its navy fill pixels. The
    background picture has none of the first two."""
    left, top, width, height = GROUP_BOXES[band]
    x, y = win.at(left, top)
    return {
        "yellow caption": shot.count(x + 8, y, width - 8, 13, YELLOW),
        "white frame": shot.count(x, y + 6, width, 1, WHITE),
        "navy": shot.count(x, y, width, height, NAVY),
    }


def group_box_shown(shot, win, band):
    marks = group_box_marks(shot, win, band)
    return marks["yellow caption"] > 0 and marks["white frame"] > 0


def group_box_hidden(shot, win, band):
    marks = group_box_marks(shot, win, band)
    return marks["yellow caption"] == 0 and marks["white frame"] == 0
