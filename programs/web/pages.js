"use strict";
// The eleven pages of a run, for those who cannot see the picture and for the captions: what
// each shows and, for the story and the credits, the intro's text (Korean, as the intro draws it,
// line by line) and an English translation.
const pages = [
  {name: "the opening banner"},
  {name: "scene 1, the war begins"},
  {
    name: "scene 1, its story",
    korean: [
      "2018년.....",
      "평화롭기만 하던 지구는 전쟁이라는",
      "엄청난 먹구름에 둘러 쌓이게 되었다.",
      "지구연방국인 맥페이드 웰의 주컴퓨터",
      "GERAR의 반란을 발단으로 시작된",
      "이 전쟁은 인간과 전자두뇌와의",
      "싸움이었다.",
    ],
    english: "The year 2018..... The Earth, peaceful until then, was wrapped in the vast dark " +
             "cloud of war. This war, set off by the revolt of GERAR, the main computer of " +
             "McFade Well, the Earth Federation, was a fight between people and electronic brains.",
  },
  {name: "scene 2, the machines advance"},
  {
    name: "scene 2, its story",
    korean: [
      "GERAR은 엄청나게 빠른 속도로",
      "지구를 정령해 갔고",
      "약한 지구인들은 전쟁을",
      "경험해 본지 오래 돼었으므로",
      "속수 무책으로 당할뿐이었다.",
    ],
    english: "GERAR conquered the Earth at a tremendous speed, and the weak people of the " +
             "Earth, who had not known war for a long time, could only suffer, helpless.",
  },
  {name: "scene 3, the psychic"},
  {
    name: "scene 3, its story",
    korean: [
      "그러는 도중",
      "지구인에게 한가지 희망이 생겼다.",
      "그것은 바로 사이킼 파워!!",
      "초능력이었다.",
    ],
    english: "Meanwhile, the people of the Earth found one hope. It was psychic power!! " +
             "Powers beyond the human.",
  },
  {name: "scene 4, the world map"},
  {
    name: "scene 4, its story",
    korean: [
      "초능력자들을 주동으로",
      "지구인들은 남지구인 페이어 필에",
      "기지를 건설하고 타비로란 군대를",
      "조성하기까지에 이르렀는데......",
    ],
    english: "Led by the psychics, the people of the Earth built a base at Peier Pil in the " +
             "southern Earth, and went as far as raising an army called TAVIRO......",
  },
  {name: "the title"},
  {
    name: "the credits",
    korean: [
      "이상이!",
      "타비로",
      "데모애용!!!",
      "음악,맾출력",
      ",프로그램밍",
      "등...자신!!",
      "있으신분들은",
      "주져하지말고",
      "ON SORINET",
      "TAVFAN에게",
      "매일을!!!!!!",
    ],
    english: "That is all! TAVIRO. Enjoy the demo!!! If you are confident in music, maps, " +
             "programming and so on, do not hesitate: mail TAVFAN on SORINET!!!!!!",
  },
];
