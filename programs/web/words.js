"use strict";
// Everything the page says, in English and in Korean: its own words first, then the intro's
// pages (what each picture shows, and for the story and the credits the intro's Korean text, as
// it draws it line by line, with an English caption). The Korean of the pictures is the intro's
// own; the page shows it in the picture and offers it to screen readers.
const words = {
  en: {
    heading: "TAVIRO, the intro of a Korean science-fiction game",
    description: "The intro of TAVIRO, a Korean science-fiction game for DOS, played in the " +
                 "browser: a war between people and machines in eleven pages.",
    picture: "TAVIRO",
    loading: "Loading ...",
    loadingProgram: "Loading ... the program",
    loadingFiles: (n, of) => `Loading ... ${n} of ${of} data files`,
    hint: "Press a key or tap to go on",
    captions: "Captions",
    fullScreen: "Full screen",
    again: "Play again",
    language: "English",
    update: "A new version is ready: reload to use it",
    pageOf: (n, of) => `Page ${n} of ${of}`,
    asFile: "Open this page over http(s): opened as a file, the browser does not let it load " +
            "its program.",
    noWebAssembly: "This browser cannot run the intro: it has no WebAssembly.",
    programMissing: name => `The program ${name} is missing from this site or cannot be read.`,
    policyBlocks: "This site's Content-Security-Policy does not let the page run its program, " +
                  "which is WebAssembly: add 'wasm-unsafe-eval' to the policy's script-src.",
    fileMissing: (name, status) =>
        `The data file ${name} is missing from this site: the server answered ${status}.`,
    fileWebPage: name => `The data file ${name} is missing from this site: the server answered ` +
                         "with a web page in its place.",
    fileLate: name => `The data file ${name} did not come from the site in time.`,
    endedWith: status => `The intro ended with status ${status}.`,
    stopped: what => `The page stopped: ${what}`,
    pages: [
      {
        name: "the opening banner",
        shows: "The word TAVIRO in silver letters with a violet glow, across a strip of starry sky.",
      },
      {
        name: "scene 1, the Earth at war",
        shows: "The Earth, blue and green, wrapped in a dark cloud of smoke lit by red fires, " +
               "among the stars.",
      },
      {
        name: "scene 1, its story",
        shows: "The Earth in its cloud of war, with seven lines of the story in Korean above it.",
        caption: "The year 2018..... The Earth, which had known nothing but peace, was engulfed " +
                 "by the vast dark cloud of war. This war, sparked by the rebellion of GERAR, the " +
                 "main computer of McFade Well, the Earth Federation, was a struggle between " +
                 "humans and electronic brains.",
      },
      {
        name: "scene 2, GERAR overruns the Earth",
        shows: "A red planet covered in glowing circuit lines, beside a burning core marked " +
               "GERAR, among the stars.",
      },
      {
        name: "scene 2, its story",
        shows: "The red planet of circuits and GERAR, with five lines of the story in Korean " +
               "above them.",
        caption: "GERAR overran the Earth at tremendous speed, and the feeble people of Earth, " +
                 "who had not known war for a long time, were utterly helpless against it.",
      },
      {
        name: "scene 3, the psychic",
        shows: "A grey figure with raised arms, glowing violet, a light in each hand, on black.",
      },
      {
        name: "scene 3, its story",
        shows: "The glowing figure, with four lines of the story in Korean above it.",
        caption: "In the midst of all this, the people of Earth found a single hope. It was none " +
                 "other than psychic power!! Superhuman powers.",
      },
      {
        name: "scene 4, the world map",
        shows: "A map of green lands and blue seas under a grid, a target marked BASE in the " +
               "south.",
      },
      {
        name: "scene 4, its story",
        shows: "The world map, with four lines of the story in Korean across its top.",
        caption: "Led by the psychics, the people of Earth built a base at Peier Pil in South " +
                 "Earth, and even went so far as to raise an army called TAVIRO......",
      },
      {
        name: "the title",
        shows: "TAVIRO in large silver letters glowing violet, 타비로 in orange below, over a " +
               "starry sky and the curve of the Earth.",
      },
      {
        name: "the credits",
        shows: "A large grey moon over a dark land of domes and lit towers, with eleven lines " +
               "of white Korean text down the left side.",
        caption: "And that was the TAVIRO demo!!! If you're confident in music, map making, " +
                 "programming and the like, don't hesitate to send mail to TAVFAN on SORINET!!!!!!",
      },
    ],
  },
  ko: {
    heading: "타비로, 한국 SF 게임의 인트로",
    description: "DOS용 한국 SF 게임 타비로의 인트로를 브라우저에서 봅니다. 사람과 기계의 전쟁을 " +
                 "그린 열한 쪽입니다.",
    picture: "타비로",
    loading: "불러오는 중 ...",
    loadingProgram: "불러오는 중 ... 프로그램",
    loadingFiles: (n, of) => `불러오는 중 ... 데이터 파일 ${of}개 중 ${n}개`,
    hint: "키를 누르거나 화면을 누르면 넘어갑니다",
    captions: "자막",
    fullScreen: "전체 화면",
    again: "다시 보기",
    language: "한국어",
    update: "새 버전이 있습니다. 새로 고치면 바뀝니다",
    pageOf: (n, of) => `${of}쪽 중 ${n}쪽`,
    asFile: "이 페이지는 http(s)로 여세요. 파일로 열면 브라우저가 프로그램을 불러오지 못하게 " +
            "합니다.",
    noWebAssembly: "이 브라우저에는 WebAssembly가 없어서 인트로를 실행할 수 없습니다.",
    programMissing: name => `이 사이트에 프로그램 ${name}이 없거나 읽을 수 없습니다.`,
    policyBlocks: "이 사이트의 Content-Security-Policy가 WebAssembly로 된 프로그램의 실행을 " +
                  "막습니다. 정책의 script-src에 'wasm-unsafe-eval'을 더하세요.",
    fileMissing: (name, status) =>
        `이 사이트에 데이터 파일 ${name}이 없습니다. 서버의 응답: ${status}.`,
    fileWebPage: name => `이 사이트에 데이터 파일 ${name}이 없습니다. 서버가 그 대신 웹 페이지를 ` +
                         "보냈습니다.",
    fileLate: name => `데이터 파일 ${name}이 제때 오지 않았습니다.`,
    endedWith: status => `인트로가 상태 ${status}로 끝났습니다.`,
    stopped: what => `페이지가 멈췄습니다: ${what}`,
    pages: [
      {name: "첫 화면", shows: "별이 뜬 하늘 띠 위에 보랏빛으로 빛나는 은색 글자 TAVIRO."},
      {
        name: "장면 1, 전쟁에 휩싸인 지구",
        shows: "별들 사이에서 붉은 불길이 번지는 검은 연기구름에 휩싸인, 바다는 파랗고 땅은 초록빛인 지구.",
      },
      {name: "장면 1의 이야기", shows: "전쟁의 구름에 싸인 지구 위에 한국어 이야기 일곱 줄."},
      {
        name: "장면 2, 지구를 휩쓰는 GERAR",
        shows: "별들 사이에 빛나는 회로로 뒤덮인 붉은 행성과, GERAR라고 적힌 불타는 핵.",
      },
      {name: "장면 2의 이야기", shows: "회로로 뒤덮인 붉은 행성과 GERAR 위에 한국어 이야기 다섯 줄."},
      {
        name: "장면 3, 초능력자",
        shows: "검은 바탕에 두 팔을 들어 올린 잿빛 사람. 보랏빛으로 빛나며 두 손에 빛을 들고 있다.",
      },
      {name: "장면 3의 이야기", shows: "빛나는 사람 위에 한국어 이야기 네 줄."},
      {
        name: "장면 4, 세계 지도",
        shows: "격자가 그려진 초록 땅과 푸른 바다의 지도. 남쪽에 BASE라고 적힌 표적이 있다.",
      },
      {name: "장면 4의 이야기", shows: "세계 지도 윗부분에 한국어 이야기 네 줄."},
      {
        name: "제목",
        shows: "별이 가득한 하늘과 둥근 지구 위에 보랏빛으로 빛나는 커다란 은색 글자 TAVIRO, " +
               "그 아래에 주황색 글자 타비로.",
      },
      {
        name: "마지막 인사",
        shows: "돔과 불 켜진 탑이 있는 어두운 땅 위의 커다란 잿빛 달, 그리고 왼쪽에 흰 한국어 글 " +
               "열한 줄.",
      },
    ],
  },
};
// The intro's own text on each page that has one, by the page's index, as the intro draws it.
const pictureTexts = {
  2: ["2018년.....", "평화롭기만 하던 지구는 전쟁이라는", "엄청난 먹구름에 둘러 쌓이게 되었다.",
      "지구연방국인 맥페이드 웰의 주컴퓨터", "GERAR의 반란을 발단으로 시작된", "이 전쟁은 인간과 전자두뇌와의",
      "싸움이었다."],
  4: ["GERAR은 엄청나게 빠른 속도로", "지구를 정령해 갔고", "약한 지구인들은 전쟁을", "경험해 본지 오래 돼었으므로",
      "속수 무책으로 당할뿐이었다."],
  6: ["그러는 도중", "지구인에게 한가지 희망이 생겼다.", "그것은 바로 사이킼 파워!!", "초능력이었다."],
  8: ["초능력자들을 주동으로", "지구인들은 남지구인 페이어 필에", "기지를 건설하고 타비로란 군대를",
      "조성하기까지에 이르렀는데......"],
  10: ["이상이!", "타비로", "데모애용!!!", "음악,맾출력", ",프로그램밍", "등...자신!!", "있으신분들은",
       "주져하지말고", "ON SORINET", "TAVFAN에게", "매일을!!!!!!"],
};
