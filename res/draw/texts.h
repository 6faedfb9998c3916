// The texts painted into the screens, with the spans that stand out in red.
#pragma once

#include <array>

namespace draw::texts {

struct Span {
  const char* text;  // UTF-8
  bool red;
};

struct Requirement {
  std::array<Span, 10> spans;  // unused trailing spans are empty
  int lines;                   // the lines it must take on the screen
};

// The three requirement paragraphs at the top of every screen.
inline constexpr std::array<Requirement, 3> kRequirements{{
    {{{{"照片要求：", true},
       {"源照片", true},
       {"须为标准证件照，", false},
       {"白", true},
       {"色背景，JPG或JPEG格式，文件大于", false},
       {"30K", true},
       {"，大于", false},
       {"300*215", true},
       {"像素，照片清晰。通过审核的照片才能正常上传，否则无法完成注册和报名。", false},
       {"严禁小照片放大后使用。", true}}},
     2},
    {{{{"有关说明：", true},
       {"点击", false},
       {"打开照片文件", true},
       {"按钮选择照片文件，系统对照片进行审核，审核通过后保存照片进行后续注册和报名操作。"
        "未通过审核的，按提示原因重新选择或处理照片直到通过审核。",
        false},
       {"审核通过照片约10K左右。", true}}},
     2},
    {{{{"友情提示：", true}, {"报考人员对照片质量负责，如因照片质量影响考试、成绩及证书的，由本人负责。", false}}},
     1},
}};

// The start screen's placeholder, two lines, the second spread to the width of the first.
inline constexpr const char* kPlaceholderTop = "审核通过照片";
inline constexpr const char* kPlaceholderBottom = "显示区域";

inline constexpr const char* kSampleCaption = "标准证件照样式";
inline constexpr const char* kStartCaption = "信息提示区";
inline constexpr const char* kSuccessCaption = "审核通过，保存退出";
inline constexpr const char* kRejectionCaption = "信息提示";

// The rejection text: three heading lines, then the problem of the vetting result.
inline constexpr std::array<const char*, 3> kRejectionHeading{"审核结果：", "未通过", "存在问题："};
inline constexpr std::array<const char*, 5> kProblems{
    "打开照片文件类型不是JPG或JPEG格式，请选择JPG或JPEG格式照片文件。",
    "打开照片文件小于30K或像素数低，请选择大小和像素符合要求的照片文件。",
    "打开照片文件背景不符合要求，请选择白色背景照片文件。",
    "打开照片文件头部比例不符合要求，请选择头部比例适当的照片文件。",
    "打开照片文件不符合要求，请选择正面人像标准证件照片文件。",
};

}  // namespace draw::texts
